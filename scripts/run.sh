#!/usr/bin/env bash
# The suite's main job on a sample disk. Grows with the project.
set -u
build=${1:-build}
echo "No program of the suite exists yet: the snapshot tool will be the first."
