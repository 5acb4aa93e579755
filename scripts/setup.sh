#!/usr/bin/env bash
# Installs what the build and the tests need when it is missing (Debian or Ubuntu): as root,
# or through sudo; without either it prints the apt-get line to run as root and stops.
set -euo pipefail
. "$(dirname "$0")/common.sh"
answer_help "$@"

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
# The record tests hold a flush with strace and put an ACL on a record.
command -v strace >/dev/null || missing+=(strace)
command -v setfacl >/dev/null || missing+=(acl)

[ ${#missing[@]} -eq 0 ] || install_packages "${missing[@]}"
