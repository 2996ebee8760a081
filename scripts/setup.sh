#!/bin/sh
# Installs the Debian packages that building, running and testing Kivaro need.
# Does nothing when they are all present.
set -eu

packages="
    cmake g++ make clang-format
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
    libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev pkg-config ffmpeg
    libjpeg62-turbo-dev
    libgtest-dev libcli11-dev nlohmann-json3-dev
    fonts-ipafont-gothic desktop-file-utils
    slurm-wlm munge
"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    as_root="sudo"
fi
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
