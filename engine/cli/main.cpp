// Placeholder entry point; replaced by the command-line implementation.
int main() { return 0; }
