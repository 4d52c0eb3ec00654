// The input sources as the language popup and the taskbar's language button show them, from the
// payload of "language.sources", "language.select" and "language.sourcesChanged".

const text = (value) => (typeof value === 'string' && value ? value : null);

// One row per usable source, in the native side's order: { id, name, detail, shortName, isCurrent }.
// A source without an id cannot be selected and is left out.
export function languageRows(payload) {
  const sources = payload && Array.isArray(payload.sources) ? payload.sources : [];
  const currentId = payload ? text(payload.currentId) : null;
  return sources.filter((s) => s && text(s.id)).map((s) => ({
    id: s.id,
    name: text(s.name) || s.id,
    detail: text(s.detail),
    shortName: text(s.shortName) || (text(s.name) || s.id).slice(0, 3).toUpperCase(),
    isCurrent: s.id === currentId,
  }));
}

// The taskbar button's text: the current source's short name, or null when none is current.
export function currentShortName(payload) {
  const current = languageRows(payload).find((row) => row.isCurrent);
  return current ? current.shortName : null;
}
