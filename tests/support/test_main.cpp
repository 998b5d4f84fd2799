// The main of every test executable.
//
// On Windows a crash must fail the test: under Wine the exit status of a process that dies of an
// unhandled exception is not reliable, so the process ends itself with the exception code.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

static LONG WINAPI end_with_exception_code(EXCEPTION_POINTERS *p_exception) {
	TerminateProcess(GetCurrentProcess(), p_exception->ExceptionRecord->ExceptionCode);
	return EXCEPTION_EXECUTE_HANDLER;
}
#endif

int main(int argc, char **argv) {
#ifdef _WIN32
	SetUnhandledExceptionFilter(end_with_exception_code);
	SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#endif
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
