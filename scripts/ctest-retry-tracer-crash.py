#!/usr/bin/env python3
"""Runs ctest once and retries only two kinds of failure that are not the code's.

The leak checker's stop-the-world now and then crashes in its own tracer at the exit of a process that has had a
GL context ("Tracer caught signal 11"), after the test itself passed; on a loaded machine it can strike the same test
twice. Such a failure is run again, up to twice.

The sanitizer tree runs each test suite in one process, and a few tests read state a process has only when fresh
(the instance-ID map's first size, a cache folder chosen at first use). When a suite fails with failed checks and no
sanitizer report, each test it lists as failed is run again alone, in a process of its own, as the optimised tree
runs it; the suite passes when all of them pass there, and the order-dependent tests are named.

Any other failure (a failed check of a test alone, a crash, a leak or any sanitizer report) fails the run the first
time it shows. When ASAN_OPTIONS turn symbolization off (symbolize=0: the leak checker would otherwise start the
symbolizer at the exit of every process that keeps blocks it suppresses), the tests that failed so are run once
more with it on, for reports whose stacks name functions and lines; that run's result does not count.

usage: ctest-retry-tracer-crash.py TEST_DIR [ctest options...]
The exit status is ctest's: 0 when every test passed, in its first run or in a retry.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

# Both lines appear when the tracer itself crashed; a leak report or a crash of the test has neither.
TRACER_CRASH_MARKS = ("Tracer caught signal", "LeakSanitizer has encountered a fatal error")
# Runs after the first, each of only the tests whose tracer crashed in the run before.
MAX_RETRIES = 2
# Any of these in a failure's output is a sanitizer's finding: never retried.
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: AddressSanitizer",
                   "SUMMARY: UndefinedBehaviorSanitizer")
# gtest's summary line of each failed test.
FAILED_TEST_LINE = re.compile(r"^\[  FAILED  \] ([A-Za-z0-9_/]+\.[A-Za-z0-9_/]+)", re.MULTILINE)
FILTER_OPTION = "--gtest_filter="


def run_ctest(test_dir, options, junit_path, only=None, env=None):
    command = ["ctest", "--test-dir", test_dir, "--output-junit", junit_path,
               # The marks are at the end of a test's output: a long output is cut at its start.
               "--test-output-truncation", "head"]
    command += options
    if only is not None:
        command += ["-R", "^(" + "|".join(re.escape(name) for name in only) + ")$"]
    return subprocess.call(command, env=env)


def symbolization_is_off():
    # The last setting of a flag is the one that holds.
    settings = [option for option in os.environ.get("ASAN_OPTIONS", "").split(":") if option.startswith("symbolize=")]
    return bool(settings) and settings[-1] == "symbolize=0"


def show_symbolized_reports(test_dir, options, scratch, names):
    """Runs the failed tests once more with symbolized stacks, for their reports only."""
    if not symbolization_is_off():
        return
    print("ctest-retry: running " + ", ".join(names) + " once more with symbolized stacks, for their reports",
          file=sys.stderr)
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"] + ":symbolize=1"
    run_ctest(test_dir, options, os.path.join(scratch, "symbolized.xml"), only=names, env=env)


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


def test_commands(test_dir):
    """name -> (command, working directory) of every test ctest lists."""
    listing = subprocess.run(["ctest", "--test-dir", test_dir, "--show-only=json-v1"], capture_output=True,
                             text=True, check=False)
    try:
        tests = json.loads(listing.stdout).get("tests", [])
    except ValueError:
        return {}
    commands = {}
    for test in tests:
        directory = None
        for prop in test.get("properties", []):
            if prop.get("name") == "WORKING_DIRECTORY":
                directory = prop.get("value")
        if test.get("command"):
            commands[test["name"]] = (test["command"], directory)
    return commands


def passes_alone(command, directory, gtest_name):
    """Whether one test of a suite's command passes in a process of its own, without a sanitizer's report."""
    if not any(argument.startswith(FILTER_OPTION) for argument in command):
        return False
    alone = [FILTER_OPTION + gtest_name if argument.startswith(FILTER_OPTION) else argument for argument in command]
    run = subprocess.run(alone, cwd=directory, capture_output=True, text=True, check=False)
    return run.returncode == 0 and not any(mark in run.stdout + run.stderr for mark in SANITIZER_MARKS)


def passes_its_failures_alone(name, output, commands):
    """Whether a suite that failed only in checks passes each of its failed tests run alone."""
    if any(mark in output for mark in SANITIZER_MARKS) or name not in commands:
        return False
    failed = sorted(set(FAILED_TEST_LINE.findall(output)))
    if not failed:
        return False
    command, directory = commands[name]
    if not all(passes_alone(command, directory, test) for test in failed):
        return False
    print(f"ctest-retry: {name} passed its failed tests alone; they depend on the tests run before them in one "
          f"process: " + ", ".join(failed), file=sys.stderr)
    return True


def main(arguments):
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    test_dir, options = arguments[0], arguments[1:]
    with tempfile.TemporaryDirectory(prefix="ctest-retry-") as scratch:
        results = os.path.join(scratch, "run0.xml")
        status = run_ctest(test_dir, options, results)
        commands = None
        for retry in range(1, MAX_RETRIES + 2):
            if status == 0:
                return 0
            failed = failed_tests(results)
            if not failed:
                # ctest failed without a failing test (a bad option, no tests): nothing to retry.
                return status
            crashed = [name for name, output in failed if is_tracer_crash(output)]
            others = [(name, output) for name, output in failed if not is_tracer_crash(output)]
            if others and commands is None:
                commands = test_commands(test_dir)
            real = [name for name, output in others if not passes_its_failures_alone(name, output, commands)]
            if real:
                print("ctest-retry: not retried, these failed on their own: " + ", ".join(real), file=sys.stderr)
                show_symbolized_reports(test_dir, options, scratch, real)
                return status
            if not crashed:
                return 0
            if retry > MAX_RETRIES:
                return status
            print(f"ctest-retry: the leak checker's tracer crashed after {', '.join(crashed)}; running them again "
                  f"({retry} of {MAX_RETRIES})", file=sys.stderr)
            results = os.path.join(scratch, f"run{retry}.xml")
            status = run_ctest(test_dir, options, results, only=crashed)
        return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
