#!/usr/bin/env python3
"""Writes sdk_stubs.h from the WebView2 SDK's WebView2.h.

   tests/win32/webview2_stand_in/make_stubs.py <WebView2.h> > tests/win32/webview2_stand_in/sdk_stubs.h
   (then scripts/format.sh)

For every interface of the header: its IID for GCC (__CRT_UUID_DECL; GCC ignores
the header's MIDL uuids). For each interface the stand-in implements: a class
template `<Interface>Stubs<Core>` deriving from the interface and from Core whose
methods (the whole chain down to IUnknown, IUnknown itself excepted) answer
`this->unimplemented("<DeclaringInterface>::<Method>")`; the stand-in's classes
override the methods they model. Made once per SDK version and committed, so the
build needs no Python.
"""
import re
import sys

IMPLEMENTED = [
    "ICoreWebView2Environment5",
    "ICoreWebView2Controller2",
    "ICoreWebView2CompositionController2",
    "ICoreWebView2_4",
    "ICoreWebView2Settings8",
    "ICoreWebView2Deferral",
    "ICoreWebView2HttpRequestHeaders",
    "ICoreWebView2HttpResponseHeaders",
    "ICoreWebView2HttpHeadersCollectionIterator",
    "ICoreWebView2WebResourceRequest",
    "ICoreWebView2WebResourceResponse",
    "ICoreWebView2WebResourceRequestedEventArgs",
    "ICoreWebView2NavigationStartingEventArgs",
    "ICoreWebView2NavigationCompletedEventArgs2",
    "ICoreWebView2ContentLoadingEventArgs",
    "ICoreWebView2SourceChangedEventArgs",
    "ICoreWebView2DOMContentLoadedEventArgs",
    "ICoreWebView2NewWindowRequestedEventArgs",
    "ICoreWebView2WebMessageReceivedEventArgs",
    "ICoreWebView2ProcessFailedEventArgs",
    "ICoreWebView2ScriptDialogOpeningEventArgs",
    "ICoreWebView2DownloadStartingEventArgs",
    "ICoreWebView2DownloadOperation",
    "ICoreWebView2BrowserProcessExitedEventArgs",
]


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    interfaces = {}
    order = []
    for m in re.finditer(
        r'MIDL_INTERFACE\("([0-9a-fA-F-]+)"\)\s*(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\};', text, re.S
    ):
        uuid, name, base, body = m.groups()
        methods = []
        for mm in re.finditer(r"virtual\s+(\w+)\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0\s*;", body, re.S):
            ret, method, params = mm.groups()
            if ret != "HRESULT":
                sys.exit(f"{name}::{method} returns {ret}")
            params = " ".join(params.split())
            kinds = []
            if params and params != "void":
                for p in params.split(","):
                    p = p.strip()
                    # The last word is the parameter's name.
                    kinds.append(re.sub(r"\s*\b\w+$", "", p).strip())
            methods.append((method, kinds))
        if name not in interfaces:
            order.append(name)
        interfaces[name] = (uuid, base, methods)

    out = [
        "// Made by make_stubs.py from the WebView2 SDK's WebView2.h (1.0.2903.40); do not edit.",
        "#pragma once",
        "",
        "#include <WebView2.h>",
        "",
    ]
    for name in order:
        uuid = interfaces[name][0].replace("-", "")
        parts = [uuid[0:8], uuid[8:12], uuid[12:16]] + [uuid[16 + 2 * i : 18 + 2 * i] for i in range(8)]
        out.append(f"__CRT_UUID_DECL({name}, " + ", ".join("0x" + p.lower() for p in parts) + ")")
    out.append("")
    out.append("namespace qorvane::stand_in {")
    out.append("")
    for name in IMPLEMENTED:
        if name not in interfaces:
            sys.exit(f"{name} is not in the header")
        chain = []
        current = name
        while current in interfaces:
            chain.append(current)
            current = interfaces[current][1]
        out.append("template <typename Core>")
        out.append(f"class {name}Stubs : public {name}, public Core {{")
        out.append(" public:")
        out.append("  using Core::Core;")
        for iface in reversed(chain):
            for method, kinds in interfaces[iface][2]:
                out.append(
                    f"  HRESULT STDMETHODCALLTYPE {method}({', '.join(kinds)}) override "
                    f'{{ return this->unimplemented("{iface}::{method}"); }}'
                )
        out.append("};")
        out.append("")
    out.append("}  // namespace qorvane::stand_in")
    print("\n".join(out))


main()
