// A data-access engine that is installed but broken: it cannot be
// initialised. Preloaded into the real program, it stands in for the engine
// the program links to.
extern "C" int sqlite3_initialize(void)
{
    return 1;  // SQLITE_ERROR
}
