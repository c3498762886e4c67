#!/usr/bin/env bash
# Runs the demo of a build (the dev preset's, or XELTO_BUILD_DIR): a sphere on
# a wall scanned by a host with no Qt through the client library, XeltoServer,
# the core and the scanner driver from the control-unit simulator. The settings store is a private temporary one, never the user's;
# without XDG_RUNTIME_DIR, Qt gets a private runtime folder of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${XELTO_BUILD_DIR:-$top/build/dev}
bin="$build/bin"
out="$build/demo"
mkdir -p "$out"
temporary=()
trap 'rm -rf "${temporary[@]}"' EXIT
store=$(mktemp -d "${TMPDIR:-/tmp}/xelto-demo-settings-XXXXXX")
temporary+=("$store")
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  # mktemp -d makes the folder with mode 0700, as Qt requires.
  XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/xelto-demo-runtime-XXXXXX")
  temporary+=("$XDG_RUNTIME_DIR")
  export XDG_RUNTIME_DIR
fi
XELTO_REGISTRY_DIR="$store" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
  "$bin/xelto-demo" --output "$out/sphere-scan.taz" "$@"
