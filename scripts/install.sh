#!/usr/bin/env bash
# Installs the built program for the desktop, by default into the user's own folders (PREFIX, default
# ~/.local): the executable, its icons in the hicolor theme and a desktop entry that registers the program
# as the default handler of its link scheme "vovudoveriv". `scripts/install.sh --uninstall` removes them.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${PREFIX:-$HOME/.local}
id=app.sundew.notes
scheme=vovudoveriv
sizes=(32 64 128 256)
bin="$prefix/bin/sundew-notes"
apps="$prefix/share/applications"
entry="$apps/$id.desktop"
icons="$prefix/share/icons/hicolor"

refresh_caches() {
  command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$apps" 2>/dev/null || true
  command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$icons/index.theme" ] && gtk-update-icon-cache -q -t "$icons" 2>/dev/null || true
}

# The user's choice of default handlers (mimeapps.list): "gio mime" or "xdg-mime" when there is one,
# otherwise the file itself.
set_default_handler() {
  if command -v gio >/dev/null 2>&1 && XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" gio mime "x-scheme-handler/$scheme" "$id.desktop" >/dev/null 2>&1; then
    return
  fi
  if command -v xdg-mime >/dev/null 2>&1 && xdg-mime default "$id.desktop" "x-scheme-handler/$scheme" 2>/dev/null; then
    return
  fi
  local list="${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list"
  mkdir -p "$(dirname "$list")"
  touch "$list"
  local tmp
  tmp=$(mktemp)
  awk -v key="x-scheme-handler/$scheme" -v value="$id.desktop" '
    /^\[/ { if (in_defaults && !done) { print key "=" value; done = 1 } in_defaults = ($0 == "[Default Applications]") }
    in_defaults && index($0, key "=") == 1 { if (!done) { print key "=" value; done = 1 } next }
    { print }
    END { if (!done) { if (!in_defaults) print "[Default Applications]"; print key "=" value } }' "$list" >"$tmp"
  mv "$tmp" "$list"
}

unset_default_handler() {
  local list="${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list"
  [ -f "$list" ] || return 0
  local tmp
  tmp=$(mktemp)
  grep -v "^x-scheme-handler/$scheme=$id.desktop;\?$" "$list" >"$tmp" || true
  mv "$tmp" "$list"
}

if [ "${1:-}" = "--uninstall" ]; then
  rm -f "$bin" "$entry"
  for size in "${sizes[@]}"; do rm -f "$icons/${size}x${size}/apps/$id.png"; done
  unset_default_handler
  refresh_caches
  echo "Removed Notes - sundew from $prefix."
  exit 0
fi

[ -x build/shell/sundew-notes ] && [ -x build/shell/sundew-make-icon ] || {
  echo "The program is not built: run scripts/build.sh (or make build) first." >&2
  exit 1
}
install -D -m 0755 build/shell/sundew-notes "$bin"
for size in "${sizes[@]}"; do
  mkdir -p "$icons/${size}x${size}/apps"
  build/shell/sundew-make-icon "$icons/${size}x${size}/apps/$id.png" "$size"
done
mkdir -p "$apps"
# Exec names the installed file itself: a link's address reaches the program as its argument (%u).
cat >"$entry.tmp" <<ENTRY
[Desktop Entry]
Type=Application
Name=Notes - sundew
Comment=A desktop work journal
Exec="$bin" %u
Icon=$id
Terminal=false
Categories=Office;
StartupWMClass=sundew-notes
MimeType=x-scheme-handler/$scheme;
ENTRY
mv "$entry.tmp" "$entry"
set_default_handler
refresh_caches
echo "Installed Notes - sundew into $prefix: $bin, $entry, icons under $icons."
case ":${PATH}:" in *":$prefix/bin:"*) ;; *) echo "Note: $prefix/bin is not on PATH; the desktop entry names the program by its full path." ;; esac
