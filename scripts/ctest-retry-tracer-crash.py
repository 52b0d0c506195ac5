#!/usr/bin/env python3
"""Runs ctest once and retries only the failures the leak checker caused itself.

The leak checker's stop-the-world now and then crashes in its own tracer at the exit of a process that has had a
GL context ("Tracer caught signal 11"), after the test itself passed; on a loaded machine it can strike the same test
twice. Such a failure is run again, up to twice. Any other failure (a failed check, a crash, a leak) fails the run
the first time it shows: nothing else is retried.

usage: ctest-retry-tracer-crash.py TEST_DIR [ctest options...]
The exit status is ctest's: 0 when every test passed, in its first run or in a retry.
"""

import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

# Both lines appear when the tracer itself crashed; a leak report or a crash of the test has neither.
TRACER_CRASH_MARKS = ("Tracer caught signal", "LeakSanitizer has encountered a fatal error")
# Runs after the first, each of only the tests whose tracer crashed in the run before.
MAX_RETRIES = 2


def run_ctest(test_dir, options, junit_path, rerun_failed=False):
    command = ["ctest", "--test-dir", test_dir, "--output-junit", junit_path,
               # The marks are at the end of a test's output: a long output is cut at its start.
               "--test-output-truncation", "head"]
    command += options
    if rerun_failed:
        command.append("--rerun-failed")
    return subprocess.call(command)


def failed_tests(junit_path):
    """(name, output) of every test that did not pass."""
    try:
        root = ElementTree.parse(junit_path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print(f"ctest-retry: cannot read the test results {junit_path}: {error}", file=sys.stderr)
        return None
    failed = []
    for case in root.iter("testcase"):
        # Passed, skipped and disabled tests have no failure element.
        if case.find("failure") is None:
            continue
        output = "".join(element.text or "" for element in case.iter("system-out"))
        failed.append((case.get("name", "?"), output))
    return failed


def is_tracer_crash(output):
    return all(mark in output for mark in TRACER_CRASH_MARKS)


def main(arguments):
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    test_dir, options = arguments[0], arguments[1:]
    with tempfile.TemporaryDirectory(prefix="ctest-retry-") as scratch:
        results = os.path.join(scratch, "run0.xml")
        status = run_ctest(test_dir, options, results)
        for retry in range(1, MAX_RETRIES + 1):
            if status == 0:
                return 0
            failed = failed_tests(results)
            if not failed:
                # ctest failed without a failing test (a bad option, no tests): nothing to retry.
                return status
            others = [name for name, output in failed if not is_tracer_crash(output)]
            if others:
                print("ctest-retry: not retried, these failed on their own: " + ", ".join(others), file=sys.stderr)
                return status
            names = ", ".join(name for name, _ in failed)
            print(f"ctest-retry: the leak checker's tracer crashed after {names}; running them again "
                  f"({retry} of {MAX_RETRIES})", file=sys.stderr)
            results = os.path.join(scratch, f"run{retry}.xml")
            status = run_ctest(test_dir, options, results, rerun_failed=True)
        return status

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
