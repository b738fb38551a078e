// The source that builds the precompiled header the application libraries share.
