# Shared helpers of the asset generators: output paths, cairo drawing and PNG writing, audio encoding.
