#!/bin/sh
# Runs a test program that needs an X display: on the display it is given, or, when CTest runs
# without one, on a virtual display of its own, so the program's X tests run rather than skip.
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
