#!/usr/bin/env bash
# Runs ctest (arguments passed on) in a build made with -DTARNEL_SANITIZE=ON: every error of
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer fails its test, with a stack.
# Leaks inside the system's libraries are suppressed (scripts/lsan.supp), never our own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
exec ctest "$@"
