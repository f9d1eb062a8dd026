// Playing time of sound files read from their own headers and frames, without a sound device:
// the silent engine uses it to end tracks at the right moment.
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "eng/Audio.h"

namespace eng {
namespace {

// Works out how many seconds a sound file plays by reading its bytes, without decoding any audio.
// trackLengthSeconds loads the whole file into a string and picks a reader by the leading
// signature: WAV divides data size by byte rate, Ogg Vorbis reads the last page's sample position,
// and the rest is searched for MP3 frames. A length that cannot be found is reported as -1. The
// byte readers do no bounds checks, so each caller compares its offset with the file size first.
std::uint32_t le32(const std::string& d, std::size_t at) {
    // The cast to unsigned char comes first because a plain char may be signed, and a byte above
    // 127 would then spread ones over the upper bits.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
}

std::uint32_t be32(const std::string& d, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3]));
}

// Walks the chunks until "data". The "fmt " chunk has to come earlier, otherwise the byte rate is
// still zero and the result is -1.
double wavLength(const std::string& d) {
    std::uint32_t byteRate = 0;
    // The first 12 bytes are "RIFF", the file size and "WAVE"; chunks follow.
    std::size_t at = 12;
    while (at + 8 <= d.size()) {
        const std::string id = d.substr(at, 4);
        // Held in 64 bits so that adding offsets to a size near the 32-bit limit does not wrap
        // around.
        std::uint64_t size = le32(d, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 12 <= d.size()) byteRate = le32(d, body + 8);
        if (id == "data") {
            // A streaming writer may leave the size unset (0 or all ones): take what the file holds.
            if (size == 0 || size == 0xFFFFFFFFu || body + size > d.size()) size = d.size() - body;
            // At 176400 bytes per second, 352800 bytes of data give 2.0 s.
            return byteRate == 0 ? -1.0 : static_cast<double>(size) / byteRate;
        }
        // Chunks are padded to an even length: a size of 5 takes 6 bytes in the file.
        at = body + size + (size & 1);
    }
    return -1.0;
}

struct Mp3Frame {
    std::size_t length = 0;
    int samples = 0;
    int sampleRate = 0;
    int version = 0;  // 1 = MPEG-1, 2 = MPEG-2, 25 = MPEG-2.5
    bool mono = false;
};

// Decodes the four header bytes at an offset into f, and returns false when they cannot start a
// frame. f may be partly overwritten even then.
bool mp3Header(const std::string& d, std::size_t at, Mp3Frame& f) {
    if (at + 4 > d.size()) return false;
    const std::uint32_t h = be32(d, at);
    if ((h & 0xFFE00000u) != 0xFFE00000u) return false;
    const int versionBits = (h >> 19) & 3;
    const int layerBits = (h >> 17) & 3;
    const int bitrateIndex = (h >> 12) & 15;
    const int rateIndex = (h >> 10) & 3;
    const int padding = (h >> 9) & 1;
    // These are reserved or unusable values. Layer bits 0 and rate index 3 would also index past
    // the tables below, and a bitrate of zero would give no frame length.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return false;
    }
    static constexpr int kRates[3] = {44100, 48000, 32000};
    static constexpr int kBitrates[2][3][16] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    };
    f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    const int layer = 4 - layerBits;  // 1, 2 or 3
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: 44100 becomes 22050 or 11025.
    f.sampleRate = kRates[rateIndex] / (f.version == 1 ? 1 : f.version == 2 ? 2 : 4);
    const int bitrate = kBitrates[f.version == 1 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
    if (layer == 1) {
        f.samples = 384;
        f.length = static_cast<std::size_t>((12 * bitrate / f.sampleRate + padding) * 4);
    } else {
        f.samples = (layer == 3 && f.version != 1) ? 576 : 1152;
        // At 128 kbit/s and 44100 Hz, 1152 / 8 * 128000 / 44100 gives 417 bytes, or 418 with
        // padding.
        f.length = static_cast<std::size_t>(f.samples / 8 * bitrate / f.sampleRate + padding);
    }
    f.mono = ((h >> 6) & 3) == 3;
    // A minimum length guarantees that the loop over frames moves forward.
    return f.length >= 4;
}

double mp3Length(const std::string& d) {
    std::size_t at = 0;
    // ID3v2 tags at the front (size is a 28-bit "syncsafe" integer, plus a footer when flagged).
    while (at + 10 <= d.size() && d.compare(at, 3, "ID3") == 0) {
        const auto b = [&](std::size_t i) {
            return static_cast<std::size_t>(static_cast<unsigned char>(d[at + i]));
        };
        // Each byte carries seven bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257, so the tag covers 267
        // bytes with its 10-byte header.
        const std::size_t size =
            (b(6) & 0x7F) << 21 | (b(7) & 0x7F) << 14 | (b(8) & 0x7F) << 7 | (b(9) & 0x7F);
        at += 10 + size + ((b(5) & 0x10) != 0 ? 10 : 0);
    }
    Mp3Frame f;
    // Find the first frame whose successor also starts with a frame header (guards against a
    // stray sync pattern in leftover tag bytes).
    while (at + 4 <= d.size()) {
        Mp3Frame next;
        // A frame that ends exactly at the end of the file has no successor and is accepted
        // without one.
        if (mp3Header(d, at, f) && (at + f.length == d.size() || mp3Header(d, at + f.length, next))) break;
        ++at;
    }
    if (at + 4 > d.size()) return -1.0;
    // Copied because f is overwritten while the frames are counted.
    const int sampleRate = f.sampleRate;

    // A Xing or Info frame at the start holds the frame count of the whole stream.
    const std::size_t sideInfo = f.version == 1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17);
    // The tag sits behind the 4-byte header and the side information, so 36 bytes into an MPEG-1
    // stereo frame.
    const std::size_t tag = at + 4 + sideInfo;
    // The lowest flag bit says whether the frame count is present.
    if (tag + 12 <= d.size() && (d.compare(tag, 4, "Xing") == 0 || d.compare(tag, 4, "Info") == 0) &&
        (be32(d, tag + 4) & 1) != 0) {
        // 1000 frames of 1152 samples at 44100 Hz make about 26.1 s.
        return static_cast<double>(be32(d, tag + 8)) * f.samples / sampleRate;
    }

    std::uint64_t samples = 0;
    while (at + 4 <= d.size()) {
        if (!mp3Header(d, at, f)) {
            // Anything after the last frame (an ID3v1 tag, padding) ends the stream.
            break;
        }
        // Summing frame by frame also works for a variable bitrate, where file size alone would
        // not tell the length.
        samples += static_cast<std::uint64_t>(f.samples);
        at += f.length;
    }
    return samples == 0 ? -1.0 : static_cast<double>(samples) / sampleRate;
}

double oggVorbisLength(const std::string& d) {
    const std::size_t ident = d.find("\x01vorbis");
    if (ident == std::string::npos || ident + 16 > d.size()) return -1.0;
    // The rate follows 7 bytes of signature, 4 of version and 1 of channel count.
    const std::uint32_t rate = le32(d, ident + 12);
    // The last page's granule position is the sample count up to its end: 441000 at 44100 Hz gives
    // 10 s.
    const std::size_t last = d.rfind("OggS");
    if (rate == 0 || last == std::string::npos || last + 14 > d.size()) return -1.0;
    const std::uint64_t granule =
        static_cast<std::uint64_t>(le32(d, last + 6)) | static_cast<std::uint64_t>(le32(d, last + 10)) << 32;
    return static_cast<double>(granule) / rate;
}

}  // namespace

double trackLengthSeconds(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return -1.0;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string d = buffer.str();
    if (d.size() >= 12 && d.compare(0, 4, "RIFF") == 0 && d.compare(8, 4, "WAVE") == 0) return wavLength(d);
    if (d.size() >= 4 && d.compare(0, 4, "OggS") == 0) return oggVorbisLength(d);
    // MP3 comes last because it has no fixed signature at the start and must be searched for.
    return mp3Length(d);
}

}  // namespace eng
