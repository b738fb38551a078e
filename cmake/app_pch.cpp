// The source that builds a precompiled header the libraries share.
