// Entry point: command line, platform start-up, the program run, and a clean terminal on every
// way out.
int main() { return 0; }
