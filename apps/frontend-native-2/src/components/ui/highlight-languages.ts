/**
 * The short labels that highlight.js's grammars declare as their aliases (lower-cased), each with the name under
 * which the code boxes' highlighter loads that grammar. The highlighter loads grammars by name only, so a fence
 * labelled "js" or "py" would otherwise stay uncoloured. Where two grammars claim one alias, the one that
 * highlight.js registers last (and so answers to it) wins. The table is checked against the installed grammars.
 */
export const GRAMMAR_OF_ALIAS: Readonly<Record<string, string>> = {
  ado: "stata", adoc: "asciidoc", ahk: "autohotkey", apacheconf: "apache", arm: "armasm", as: "actionscript",
  asc: "angelscript", atom: "xml", bat: "dos", bf: "brainfuck", bind: "dns", "c#": "csharp", "c++": "cpp",
  capnp: "capnproto", cc: "cpp", cjs: "javascript", clj: "clojure", cls: "cos", "cmake.in": "cmake", cmd: "dos",
  coffee: "coffeescript", console: "shell", cr: "crystal", craftcms: "twig", crm: "crmsh", cs: "csharp",
  cson: "coffeescript", cxx: "cpp", dcl: "clean", dfm: "delphi", do: "stata", docker: "dockerfile", dpr: "delphi",
  dst: "dust", erl: "erlang", f90: "fortran", f95: "fortran", feature: "gherkin", freepascal: "delphi", fs: "fsharp",
  gemspec: "ruby", gms: "gams", golang: "go", graph: "roboconf", gss: "gauss", gyp: "python", h: "c", "h++": "cpp",
  hbs: "htmlbars", hh: "cpp", hpp: "cpp", hs: "haskell", html: "xml", "html.handlebars": "htmlbars",
  "html.hbs": "htmlbars", https: "http", hx: "haxe", hxx: "cpp", hylang: "hy", i7: "inform7", iced: "coffeescript",
  icl: "clean", ino: "arduino", instances: "roboconf", ipython: "python", irb: "ruby", jinja: "django",
  js: "javascript", jsp: "java", jsx: "javascript", k: "q", kdb: "q", kt: "kotlin", kts: "kotlin",
  lassoscript: "lasso", lazarus: "delphi", lfm: "delphi", lpr: "delphi", ls: "livescript", m: "mercury",
  mak: "makefile", make: "makefile", md: "markdown", mikrotik: "routeros", mips: "mipsasm", mjs: "javascript",
  mk: "makefile", mkd: "markdown", mkdown: "markdown", ml: "sml", mm: "objectivec", mma: "mathematica",
  moo: "mercury", moon: "moonscript", mysql: "sqlMore", nc: "gcode", nginxconf: "nginx", nixos: "nix",
  "obj-c": "objectivec", "obj-c++": "objectivec", objc: "objectivec", "objective-c++": "objectivec",
  oracle: "sqlMore", osascript: "applescript", p21: "step21", pas: "delphi", pascal: "delphi", patch: "diff",
  pb: "purebasic", pbi: "purebasic", pcmk: "crmsh", "pf.conf": "pf", php3: "php", php4: "php", php5: "php",
  php6: "php", php7: "php", php8: "php", pl: "perl", plist: "xml", pm: "perl", podspec: "ruby", postgres: "pgsql",
  postgresql: "pgsql", pp: "puppet", ps: "powershell", ps1: "powershell", py: "python", pycon: "pythonRepl",
  qt: "qml", rb: "ruby", re: "reasonml", rs: "rust", rss: "xml", scad: "openscad", sci: "scilab", sh: "bash",
  st: "smalltalk", stanfuncs: "stan", step: "step21", stp: "step21", styl: "stylus", sv: "verilog", svg: "xml",
  svh: "verilog", tao: "xl", tex: "latex", text: "plaintext", thor: "ruby", tk: "tcl", toml: "ini", ts: "typescript",
  tsx: "typescript", txt: "plaintext", v: "verilog", vb: "vbnet", vbs: "vbscript", "wildfly-cli": "jbossCli",
  wl: "mathematica", wsf: "xml", "x++": "axapta", xhtml: "xml", xjb: "xml", xls: "excel", xlsx: "excel",
  xpath: "xquery", xq: "xquery", xsd: "xml", xsl: "xml", yml: "yaml", zep: "zephir", zone: "dns", zsh: "bash",
};

/** The name to load the grammar of a fence label by: the label's grammar when it is an alias, else the label itself. */
export function highlighterLanguage(label: string): string {
  const lower = label.toLowerCase();
  return Object.hasOwn(GRAMMAR_OF_ALIAS, lower) ? GRAMMAR_OF_ALIAS[lower]! : label;
}
