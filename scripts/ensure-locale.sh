#!/bin/bash
# Makes the Japanese locale that wine needs for code page 932, where it is missing.
if locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then exit 0; fi
if [ "$(id -u)" != 0 ]; then
  echo "The ja_JP.UTF-8 locale is missing; run as root once: localedef -i ja_JP -f UTF-8 ja_JP.UTF-8" >&2
  exit 1
fi
localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
