// The source that builds the precompiled header every test executable shares.
