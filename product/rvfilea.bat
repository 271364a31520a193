@echo off
rem Run by the chain batch file after a volume: the launcher's menu again, unless the volume
rem ended on an error, whose report then stays on the screen.
if errorlevel 1 goto end
launcher
if errorlevel 1 goto end
rvfileb %1 %2 %3
:end
