#!/bin/sh
# Planted for shellcheck: an expansion split into words.
ls $1
