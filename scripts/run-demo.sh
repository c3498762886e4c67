#!/usr/bin/env bash
# Runs the demo of a build (the dev preset's, or XELTO_BUILD_DIR): a sphere on
# a wall scanned through the core and the scanner driver from the control-unit
# simulator. The settings store is a private temporary one, never the user's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${XELTO_BUILD_DIR:-$top/build/dev}
bin="$build/bin"
out="$build/demo"
mkdir -p "$out"
store=$(mktemp -d "${TMPDIR:-/tmp}/xelto-demo-settings-XXXXXX")
trap 'rm -rf "$store"' EXIT
XELTO_REGISTRY_DIR="$store" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
  "$bin/xelto-demo" --output "$out/sphere-scan.taz" "$@"
