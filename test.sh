#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on a virtual display. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps --tests
scripts/build

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Every test runs under one virtual X server: the window-list, clipboard and key tests need a real one.
set +e
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
   ctest --output-on-failure -j2 --timeout 900) 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
if ! grep -qE 'tests passed|tests failed' "$log"; then
  status=1
fi

# The logic library and its unit tests once more, under AddressSanitizer and UndefinedBehaviorSanitizer.
echo
echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
sanitized=$(mktemp)
trap 'rm -f "$log" "$sanitized"' EXIT
set +e
scripts/test-sanitizers 2>&1 | tee "$sanitized"
sanitizer_status=${PIPESTATUS[0]}
set -e
if [ "$sanitizer_status" -ne 0 ] || ! grep -qE 'tests passed|tests failed' "$sanitized"; then
  status=1
fi

echo
echo "sanitizers: $(grep -E '^[0-9]+% tests passed' "$sanitized" | tail -n 1 || echo "no test summary")"
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || echo "no test summary"
exit "$status"
