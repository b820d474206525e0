"""Runs a Python test script's unittest tests for ctest, which counts exit
status 77 as skipped (SKIP_RETURN_CODE 77): a test skipped here, with its
reason, ends so instead of passing.

    unittest_run.main(["TEST_NAME" ...])
"""
import sys
import unittest

SKIPPED = 77


def main(arguments):
    """Runs the tests of __main__ ARGUMENTS name (all when none) and exits:
    1 when one failed, 77 when every test run was skipped (each reason
    printed), 0 otherwise."""
    result = unittest.main(module="__main__", argv=[sys.argv[0]] + list(arguments),
                           verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    for test, reason in result.skipped:
        print(f"SKIPPED: {test.id()}: {reason}")
    sys.exit(SKIPPED if result.skipped and len(result.skipped) == result.testsRun else 0)
