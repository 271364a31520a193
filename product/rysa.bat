@echo off
launcher
if errorlevel 1 goto end
rvfileb %1 %2 %3
:end
