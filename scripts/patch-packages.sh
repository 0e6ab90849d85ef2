#!/usr/bin/env bash
# Applies each patches/<package>+<version>.patch (a scoped package's "/" written "+") to the
# installed package: mends of faults in pinned libraries, kept until a release carries them.
# Idempotent: a patch already in place is left alone. Fails when the installed version is not
# the patch's, or the patch fits neither the package nor its patched form.
set -euo pipefail
cd "$(dirname "$0")/.."

shopt -s nullglob
for file in patches/*.patch; do
  name=$(basename "$file" .patch)
  package=${name%+*}
  package=${package//+//}
  version=${name##*+}
  dir=node_modules/$package
  installed=$(node -e 'process.stdout.write(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).version)' "$dir/package.json")
  if [ "$installed" != "$version" ]; then
    echo "patch-packages: $file is for $package $version, but $installed is installed" >&2
    exit 1
  fi
  # Reversible as it stands: already applied.
  if patch -d "$dir" -p1 -R --dry-run --force --silent <"$file" >/dev/null 2>&1; then
    continue
  fi
  # Tried first, so that a patch that fits only in part changes nothing.
  if ! patch -d "$dir" -p1 --forward --force --dry-run --silent <"$file" >/dev/null; then
    echo "patch-packages: $file does not fit $dir" >&2
    exit 1
  fi
  patch -d "$dir" -p1 --forward --force --silent --no-backup-if-mismatch <"$file"
  echo "patch-packages: applied $file"
done
