@echo off
launcher
rvfileb %1 %2 %3
