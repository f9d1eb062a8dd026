// Entry point of the desktop program (the host does the work).
int main() { return 0; }
