#!/usr/bin/env python3
"""The Windows program's manifest declares per-monitor DPI awareness (the
Windows 10 1703 form with its per-monitor fallback, and the older form),
the UTF-8 code page and the common controls, each in the namespace Windows
reads it from; the resource script embeds it as the program's manifest.
Given built programs, each must carry that manifest byte for byte.
Wrong forms of it (a namespace, a value, a place) are refused, so that the
check is known to see them.

Usage: windows_manifest_test.py SOURCE_DIR [PROGRAM.exe...]"""
import os
import re
import sys
import xml.etree.ElementTree as ET

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
WS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
WS_2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings"

failures = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def problems(text):
    """What is wrong with a manifest's text, or nothing."""
    try:
        root = ET.fromstring(text)
    except ET.ParseError as e:
        return [f"not XML: {e}"]
    if root.tag != f"{{{ASM_V1}}}assembly":
        return [f"the root is {root.tag}, not asm.v1's assembly"]
    settings = root.findall(f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings")
    if len(settings) != 1:
        return [f"{len(settings)} asm.v3 application/windowsSettings, not one"]
    found = []
    wanted = [
        (WS_2005, "dpiAware", "true/pm"),
        (WS_2016, "dpiAwareness", "PerMonitorV2, PerMonitor"),
        (WS_2019, "activeCodePage", "UTF-8"),
    ]
    for ns, name, value in wanted:
        elems = settings[0].findall(f"{{{ns}}}{name}")
        if len(elems) != 1:
            found.append(f"{len(elems)} {name} in {ns}, not one")
        elif (elems[0].text or "").strip() != value:
            found.append(f"{name} is {elems[0].text!r}, not {value!r}")
    # Nowhere else: Windows ignores a setting outside windowsSettings.
    for ns, name, _ in wanted:
        everywhere = root.findall(f".//{{{ns}}}{name}")
        if len(everywhere) > 1:
            found.append(f"{name} appears {len(everywhere)} times")
    controls = root.findall(
        f"{{{ASM_V1}}}dependency/{{{ASM_V1}}}dependentAssembly/{{{ASM_V1}}}assemblyIdentity"
    )
    if not any(c.get("name") == "Microsoft.Windows.Common-Controls" for c in controls):
        found.append("no dependency on the common controls 6")
    return found


def manifests_in(data):
    """The manifests embedded in a program: a manifest resource holds its
    file's bytes as they are."""
    return re.findall(rb"<\?xml[^>]*\?>\s*<assembly\b.*?</assembly>\s*", data, re.S)


source = sys.argv[1]
programs = sys.argv[2:]
manifest_path = os.path.join(source, "src/platform/win/hopscape.manifest")
with open(manifest_path, "rb") as f:
    manifest = f.read()
text = manifest.decode("utf-8")

found = problems(text)
check(not found, "the manifest declares what it should" + "".join("; " + f for f in found))

# The resource script embeds that file as the program's manifest
# (resource 1 of type 24, RT_MANIFEST).
# The window program's script and the console tools' (the runner and the
# playtester) both embed it.
for script in ("hopscape.rc", "console-tools.rc"):
    with open(os.path.join(source, "src/platform/win", script), encoding="utf-8") as f:
        rc = f.read()
    check(
        re.search(r'^\s*1\s+24\s+"hopscape\.manifest"\s*$', rc, re.M) is not None,
        f"{script} embeds hopscape.manifest as resource 1 of type 24",
    )

# Each fault must be seen.
WRONG = [
    ("dpiAware in the 2016 namespace", "SMI/2005/WindowsSettings\">true/pm", "SMI/2016/WindowsSettings\">true/pm"),
    ("dpiAwareness in the 2005 namespace", "SMI/2016/WindowsSettings\">PerMonitorV2", "SMI/2005/WindowsSettings\">PerMonitorV2"),
    ("no per-monitor fallback", "PerMonitorV2, PerMonitor<", "PerMonitorV2<"),
    ("system awareness only", ">true/pm<", ">true<"),
    ("no dpiAware", "<dpiAware ", "<notDpiAware "),
    ("the settings in asm.v1", '<application xmlns="urn:schemas-microsoft-com:asm.v3">', "<application>"),
    ("a broken document", "</windowsSettings>", "</windowSettings>"),
    ("no code page", ">UTF-8<", "><"),
]
for what, old, new in WRONG:
    check(old in text, f"the manifest holds what the case '{what}' changes")
    check(problems(text.replace(old, new, 1)) != [], f"refused: {what}")

for program in programs:
    with open(program, "rb") as f:
        embedded = manifests_in(f.read())
    check(
        embedded == [manifest],
        f"{os.path.basename(program)} carries the manifest byte for byte "
        f"({len(embedded)} manifest(s) found)",
    )

if failures:
    print(f"{len(failures)} failure(s)")
    sys.exit(1)
