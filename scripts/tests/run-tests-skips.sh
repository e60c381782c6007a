#!/usr/bin/env bash
# The end of a run of scripts/run-tests.sh names every skipped test with
# its reason: a walk-through or a script that exits 77, by its last output
# line; a test program, by the cases it logged itself (not twice). A fake
# build folder holds such tests beside passing ones.
#
#   run-tests-skips.sh <run-tests.sh>
set -u
runner=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/run-tests-skips.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cat > "$work/CTestTestfile.cmake" <<'TESTS'
add_test(fake_walk_tmux /bin/sh -c "echo 'a first line'; echo 'no tmux <here> & gone: skipped'; echo; exit 77")
set_tests_properties(fake_walk_tmux PROPERTIES LABELS tmux SKIP_RETURN_CODE 77)
add_test(passing_tmux /bin/sh -c "echo passes")
set_tests_properties(passing_tmux PROPERTIES LABELS tmux SKIP_RETURN_CODE 77)
add_test(fake_script /bin/sh -c "echo 'not root: skipped'; exit 77")
set_tests_properties(fake_script PROPERTIES SKIP_RETURN_CODE 77)
add_test(fake_program /bin/sh -c "echo 'Fake.Case: no fixture' >> \"$HALVIK_SKIP_LOG\"; echo '[  SKIPPED ] Fake.Case'; exit 77")
set_tests_properties(fake_program PROPERTIES SKIP_RETURN_CODE 77)
add_test(fake_slow /bin/sh -c "echo 'too slow here: skipped'; exit 77")
set_tests_properties(fake_slow PROPERTIES LABELS slow SKIP_RETURN_CODE 77)
TESTS
# A run of its own: none of the outer run's logs or CI's step times.
out=$(env -u HALVIK_SKIP_LOG -u HALVIK_STEP_TIMES "$runner" "$work" 2>&1)
rc=$?
failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
[ "$rc" = 0 ] || fail "the run exits $rc"
list=$(sed -n '/^== skipped cases, each with its reason$/,$p' <<< "$out")
[ -n "$list" ] || fail "no end list of skipped cases"
for line in "fake_walk_tmux: no tmux <here> & gone: skipped" "fake_script: not root: skipped" \
  "fake_slow: too slow here: skipped" "Fake.Case: no fixture"; do
  grep -Fxq "  $line" <<< "$list" || fail "the end list lacks \"$line\""
done
for name in passing_tmux fake_program; do
  ! grep -q "^  $name" <<< "$list" || fail "the end list names $name"
done
if [ "$failures" != 0 ]; then
  printf '%s\n' "$out" | sed 's/^/  | /'
  exit 1
fi
echo "ok: every skipped test named with its reason"
