# Sourced by the scripts that run the viewer or a benchmark on a display of their own.
#
# start_private_display: starts Xvfb (1280 x 1024, 24-bit) on a free display of the server's
# own choosing, exports DISPLAY for it and stops the server when the calling shell exits.
# -noreset keeps the server up between clients: without it the server starts over whenever its
# last client leaves, and a client connecting during that restart fails to open the display.
start_private_display() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" \
    >/dev/null 2>&1 &
  private_xvfb=$!
  trap 'kill "$private_xvfb" 2>/dev/null' EXIT
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    sleep 0.1
  done
  local number
  number=$(cat "$number_file")
  rm -f "$number_file"
  if [ -z "$number" ]; then
    echo "Xvfb did not start (Debian package xvfb)" >&2
    exit 1
  fi
  export DISPLAY=":$number"
}
