// Generator of production files: placeholder until the generator lands.
int main() { return 1; }
