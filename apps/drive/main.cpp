// Replaced by the real entry point once its pieces land.
int main() { return 0; }
