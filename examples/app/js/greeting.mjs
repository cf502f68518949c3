// An ES module of the example app, imported by main.mjs: module scripts load only when the
// server gives them a JavaScript type.
export function moduleGreeting(origin) {
  return `ES module loaded from ${origin}`;
}
