#!/usr/bin/env bash
# Sets up, builds and starts the product in a window: the launcher's menu, then the chosen volume.
# Its parameters go to the volume program (./run.sh /NOSND).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build -DRYSA_WERROR=ON
exec build/rysa "$@"
