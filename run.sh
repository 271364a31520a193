#!/usr/bin/env bash
# Sets up, builds and runs volume 1 on the sample data in a window.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build -DRYSA_WERROR=ON
PC_DRIVE=build/drive exec build/shell/rysa1 "$@"
