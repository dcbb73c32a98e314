// Compiles the precompiled test framework headers (gtest, gmock) that every test program uses.
