#!/usr/bin/env bash
# Installs the suite under a platform root, laid out as the programs expect
# an installed suite: the private file system's extension (root's, not
# writable by others), the privileged helper tool (root's, set-uid), the
# snapshot tool, the feature preferences file with snapshots on, the suite
# resource file, and the system folders.
#
#   scripts/install-suite.sh BUILD_DIR [ROOT]
#
# ROOT defaults to $HALVIK_ROOT. Root ownership needs root: run as another
# user, the files keep that user's ownership and the programs' installation
# checks refuse them, as they would on a bad installation.
set -eu
# Every process costs tens of milliseconds on a loaded virtual machine and the
# tests install the suite dozens of times: files go in a few calls each.
shopt -s nullglob
build=${1:?usage: install-suite.sh BUILD_DIR [ROOT]}
root=${2:-${HALVIK_ROOT:-}}
if [ -z "$root" ] || [ "$root" = "/" ]; then
  echo "install-suite.sh: give a private platform root (ROOT or HALVIK_ROOT), not /" >&2
  exit 64
fi
helper="$build/platform/helper/VekHelper"
if [ ! -x "$helper" ]; then
  echo "install-suite.sh: no helper tool at $helper (build first)" >&2
  exit 1
fi

owner=()
if [ "$(id -u)" = 0 ]; then owner=(-o 0 -g 0); fi

kext="$root/System/Library/Extensions/vekfs.kext"
support="$root/Library/Application Support/Halvik Solutions Support/Halvik Utilities"
prefs="$root/Library/Preferences/Halvik Utilities Preferences"
mkdir -p "$root"
install -d -m 0755 "$root/etc/halvik" "$root/var/run" "$root/Volumes" "$root/Library/Preferences" \
  "$root/var/run/halvik" "$kext/Contents/MacOS" "$support" "$prefs"
# The process table: every user's programs register there (sticky, as tmp),
# which only root can make under var/run.
install -d -m 1777 "$root/tmp" "$root/var/run/halvik/processes"

# The private file system's extension. The platform layer serves the file
# system itself; the bundle is what the installation checks and the
# extension loader look at.
plist=$(mktemp)
cat > "$plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.calverin.kext.vekfs</string>
	<key>CFBundleExecutable</key>
	<string>vekfs</string>
</dict>
</plist>
PLIST
install "${owner[@]}" -m 0644 "$plist" "$kext/Contents/Info.plist"
printf 'vekfs: the platform layer serves this file system\n' > "$plist"
install "${owner[@]}" -m 0644 "$plist" "$kext/Contents/MacOS/vekfs"
rm -f "$plist"

# The privileged helper tool.
install "${owner[@]}" -m 4555 "$helper" "$support/VekHelper"

# The snapshot tool, where the secure wipe program runs it after a
# free-space wipe.
if [ -x "$build/snapshot/Snapwarden" ]; then
  install "${owner[@]}" -m 0755 "$build/snapshot/Snapwarden" "$support/Snapwarden"
fi

# The feature preferences: the word at byte 12 is the snapshot switch (1 on).
# An existing file is the user's choice and stays.
if [ ! -e "$prefs/KWGlobalPrefs" ]; then
  printf 'KWpf\000\000\000\001\000\000\000\000\000\000\000\001' > "$prefs/KWGlobalPrefs"
  chmod 0644 "$prefs/KWGlobalPrefs"
fi

# The suite resource file (the about box's layout and texts) in the suite's
# folder, with the companion that carries its resources, type and creator.
suite="Applications/Halvik Utilities"
resources="Halvik Utilities Resources"
if [ -f "$build/$suite/$resources" ]; then
  install -d -m 0755 "$root/$suite"
  install "${owner[@]}" -m 0644 "$build/$suite/$resources" "$build/$suite/._$resources" "$root/$suite/"
fi

# The programs users run, each in its folder beside the suite resource file
# (executable, resource file and the companion with type and creator).
for program in blockeditor Morrowby wipe; do
  if [ -x "$build/$suite/$program/$program" ]; then
    from="$build/$suite/$program"
    install -d -m 0755 "$root/$suite/$program"
    install "${owner[@]}" -m 0755 "$from/$program" "$root/$suite/$program/"
    files=()
    for file in "$from/$program.rsrc" "$from/._$program" "$from"/*.icns; do
      [ -e "$file" ] && files+=("$file")
    done
    if [ ${#files[@]} -gt 0 ]; then
      install "${owner[@]}" -m 0644 "${files[@]}" "$root/$suite/$program/"
    fi
  fi
done

# Our disk-image tool where the system's is, under the root: the recovery
# program's preview attaches its image through it.
if [ -x "$build/tools/hdiutil/hdiutil" ]; then
  install -d -m 0755 "$root/usr/bin"
  install "${owner[@]}" -m 0755 "$build/tools/hdiutil/hdiutil" "$root/usr/bin/hdiutil"
fi

# The disk-image framework, with the preview plug-in's bundle in its
# plug-ins folder (the build tree holds both laid out as installed).
framework="$build/PrivateFrameworks/DiskImages.framework"
if [ -d "$framework" ]; then
  frameworks="$root/System/Library/PrivateFrameworks"
  install -d -m 0755 "$frameworks"
  rm -rf "$frameworks/DiskImages.framework"
  cp -R "$framework" "$frameworks/DiskImages.framework"
  if [ ${#owner[@]} -gt 0 ]; then chown -R 0:0 "$frameworks/DiskImages.framework"; fi
  chmod -R go-w "$frameworks/DiskImages.framework"
fi

# The log-in compatibility check beside the helper tool, the hook that runs
# it in interactive log-in shells on a terminal (etc/profile.d under the
# root, never the host's /etc), and the accepted-release file: made empty
# when missing (it then counts as no accepted release), writable by the
# administrators' group so that an administrator who is not root can tick
# the alert's box.
check="$build/compatcheck/QELCompatibilityCheck"
if [ -x "$check" ]; then
  install "${owner[@]}" -m 0755 "$check" "$support/QELCompatibilityCheck"
  case "$root" in
    *"'"*) echo "install-suite.sh: no log-in hook for a root with a quote in its path" >&2 ;;
    *)
      install -d -m 0755 "$root/etc/profile.d"
      hook=$(mktemp)
      cat > "$hook" <<HOOK
# The suite's log-in compatibility check, for interactive log-in shells
# whose input and output are a terminal. It never fails the log-in.
case \$- in
  *i*)
    if [ -t 0 ] && [ -t 1 ] && [ -x '$support/QELCompatibilityCheck' ]; then
      HALVIK_ROOT='$root' '$support/QELCompatibilityCheck' || true
    fi
    ;;
esac
HOOK
      install "${owner[@]}" -m 0644 "$hook" "$root/etc/profile.d/halvik-compat.sh"
      rm -f "$hook"
      ;;
  esac
  accepted="$root/Library/Preferences/com.calverin.QELCompat"
  if [ ! -e "$accepted" ]; then
    : > "$accepted"
    group=$(awk '$1 == "admin-group" { g = $2 } END { print g }' "$root/etc/halvik/policy" 2>/dev/null || true)
    chgrp "${group:-sudo}" "$accepted" 2>/dev/null || true
    chmod 0664 "$accepted"
  fi
fi
