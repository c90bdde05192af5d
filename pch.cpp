// Holds the precompiled Qt headers every library and test reuses.
