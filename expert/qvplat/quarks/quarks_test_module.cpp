// A library for the loader's tests, with one C entry point. The build defines
// QV_QUARKS_TEST_EXPORT as this platform's way of exporting a symbol, and may define
// QV_QUARKS_TEST_ANSWER for a copy that must tell itself apart from the one beside the tests.

#ifndef QV_QUARKS_TEST_ANSWER
#define QV_QUARKS_TEST_ANSWER 42
#endif

extern "C" QV_QUARKS_TEST_EXPORT int quarksTestModuleAnswer()
{
    return QV_QUARKS_TEST_ANSWER;
}
