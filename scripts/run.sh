#!/usr/bin/env bash
# Installs what is needed, builds Tavrik and starts it. Arguments go to the application,
# for example: scripts/run.sh --scan ~/Projects
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target Tavrik
exec build/release/src/App/Tavrik "$@"
