// Compiles the tests' precompiled header once; every test program reuses it.
