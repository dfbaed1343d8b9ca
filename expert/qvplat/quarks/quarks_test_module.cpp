// A library for the loader's tests, with one C entry point. The build defines
// QV_QUARKS_TEST_EXPORT as this platform's way of exporting a symbol.

extern "C" QV_QUARKS_TEST_EXPORT int quarksTestModuleAnswer()
{
    return 42;
}
