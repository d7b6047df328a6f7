#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmote. With no display it starts on a virtual one.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
scripts/build

# The embedded browser's sandbox cannot run as root.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Quillmote on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" build/bin/quillmote
fi
exec build/bin/quillmote
