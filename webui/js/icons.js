// The icons of every panel, drawn as inline SVG on a 24 x 24 grid and coloured by the text colour.
//
//   button.append(icon('search'));                       // 16 px, hidden from screen readers
//   button.append(icon('wifi', { size: 'lg' }));          // 20 px
//   status.append(icon('warning', { label: 'Offline' })); // announced as "Offline"
//   button.append(icons.bell());                          // the same as icon('bell')
//
// Sizes name the tokens "--icon-size-sm|md|lg|xl|app". An unknown name draws an empty square
// frame rather than throwing, so a missing icon shows as a gap and never breaks a panel.

const SVG_NS = 'http://www.w3.org/2000/svg';

function circle(cx, cy, r) {
  return `M${cx - r} ${cy}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0z`;
}

function rect(x, y, width, height, r = 0) {
  if (r === 0) return `M${x} ${y}h${width}v${height}h${-width}z`;
  const w = width - 2 * r;
  const h = height - 2 * r;
  return `M${x + r} ${y}h${w}a${r} ${r} 0 0 1 ${r} ${r}v${h}a${r} ${r} 0 0 1 ${-r} ${r}h${-w}`
    + `a${r} ${r} 0 0 1 ${-r} ${-r}v${-h}a${r} ${r} 0 0 1 ${r} ${-r}z`;
}

// A cog of `teeth` teeth around (12, 12): the outline alternates between the outer and inner radius.
function cog(teeth, outer, inner) {
  const points = [];
  const step = Math.PI / teeth;
  for (let i = 0; i < 2 * teeth; i += 1) {
    const r = i % 2 === 0 ? outer : inner;
    for (const shift of [-0.28, 0.28]) {
      const angle = i * step + shift * step;
      points.push(`${(12 + r * Math.cos(angle)).toFixed(2)} ${(12 + r * Math.sin(angle)).toFixed(2)}`);
    }
  }
  return `M${points.join('L')}z`;
}

const bellBody = 'M6 10.5a6 6 0 0 1 12 0V15l1.5 2.5h-15L6 15z M10 20a2.2 2.2 0 0 0 4 0';
const speaker = 'M4 9.5h3.5L12 5.5v13l-4.5-4H4z';
const pinBody = 'M14.5 3.5l6 6-3 1-3.5 3.5.5 4.5-1.5 1.5-9-9 1.5-1.5 4.5.5 3.5-3.5z M3.5 20.5l5-5';

// Each icon: outlines drawn with a 1.5 stroke, and shapes filled solid.
const SHAPES = {
  accessibility: { stroke: ['M5 8.5l7 1.5 7-1.5M12 10v4.5l-3 6M12 14.5l3 6'], fill: [circle(12, 4.5, 1.6)] },
  add: { stroke: ['M12 5v14M5 12h14'] },
  airplane: {
    stroke: ['M12 3c.8 0 1.5.7 1.5 1.5V9l7 4v2l-7-2v4.5l2 1.5v1.5L12 19.5l-3.5 1V19l2-1.5V13l-7 2v-2l7-4V4.5C10.5 3.7 11.2 3 12 3z'],
  },
  app: { stroke: [rect(4, 4, 16, 16, 4), 'M4 9h16'] },
  arrowLeft: { stroke: ['M19 12H5M11 6l-6 6 6 6'] },
  arrowRight: { stroke: ['M5 12h14M13 6l6 6-6 6'] },
  battery: { stroke: [rect(2.5, 7.5, 17, 9, 2), 'M21.5 10.5v3'], fill: [rect(4.5, 9.5, 9, 5, 1)] },
  bell: { stroke: [bellBody] },
  bellOff: { stroke: [bellBody, 'M4 4l16 16'] },
  bluetooth: { stroke: ['M7 7.5l10 9-5 4.5V3l5 4.5-10 9'] },
  calculator: { stroke: [rect(5, 3, 14, 18, 2), rect(8, 6, 8, 3.5), 'M8.5 13h1M11.5 13h1M14.5 13h1M8.5 16.5h1M11.5 16.5h1M14.5 16.5h1'] },
  calendar: { stroke: [rect(3.5, 5, 17, 15.5, 2), 'M3.5 9.5h17M8 3v4M16 3v4'] },
  chat: { stroke: ['M4 5.5A1.5 1.5 0 0 1 5.5 4h13A1.5 1.5 0 0 1 20 5.5v9a1.5 1.5 0 0 1-1.5 1.5H10l-5 4v-4A1.5 1.5 0 0 1 4 14.5z'] },
  check: { stroke: ['M5 12.5l4.5 4.5L19 7.5'] },
  chevronDown: { stroke: ['M6 9l6 6 6-6'] },
  chevronLeft: { stroke: ['M15 6l-6 6 6 6'] },
  chevronRight: { stroke: ['M9 6l6 6-6 6'] },
  chevronUp: { stroke: ['M6 15l6-6 6 6'] },
  clock: { stroke: [circle(12, 12, 9), 'M12 7v5l3.5 2'] },
  close: { stroke: ['M6 6l12 12M18 6L6 18'] },
  copy: {
    stroke: [rect(8, 8, 12, 12, 2), 'M16 8V5.5A1.5 1.5 0 0 0 14.5 4h-9A1.5 1.5 0 0 0 4 5.5v9A1.5 1.5 0 0 0 5.5 16H8'],
  },
  cpu: { stroke: [rect(6, 6, 12, 12, 2), rect(9.5, 9.5, 5, 5, 1), 'M9.5 3v3M14.5 3v3M9.5 18v3M14.5 18v3M3 9.5h3M3 14.5h3M18 9.5h3M18 14.5h3'] },
  desktop: { stroke: [rect(3, 4, 18, 12, 1.5), 'M9 20h6M12 16v4'] },
  document: { stroke: ['M6.5 3h7.5l4.5 4.5V21h-12z', 'M14 3v4.5h4.5M9 12.5h6M9 16h6'] },
  download: { stroke: ['M12 4v12M6.5 10.5L12 16l5.5-5.5M5 20h14'] },
  edit: { stroke: ['M4 20l1-4.5L16 4.5a2.1 2.1 0 0 1 3 3L8 18.5z', 'M14 6.5l3 3'] },
  error: { stroke: [circle(12, 12, 9), 'M9 9l6 6M15 9l-6 6'] },
  externalLink: {
    stroke: ['M13.5 4.5h6v6M19.5 4.5l-9 9', 'M17 14v4.5a1.5 1.5 0 0 1-1.5 1.5h-10A1.5 1.5 0 0 1 4 18.5v-10A1.5 1.5 0 0 1 5.5 7H10'],
  },
  eye: { stroke: ['M2.5 12s3.5-6.5 9.5-6.5 9.5 6.5 9.5 6.5-3.5 6.5-9.5 6.5S2.5 12 2.5 12z', circle(12, 12, 3)] },
  folder: {
    stroke: ['M3 6.5A1.5 1.5 0 0 1 4.5 5H9l2 2h8.5A1.5 1.5 0 0 1 21 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z'],
  },
  globe: {
    stroke: [circle(12, 12, 9), 'M3 12h18', 'M12 3c2.5 2.5 3.8 5.5 3.8 9s-1.3 6.5-3.8 9c-2.5-2.5-3.8-5.5-3.8-9s1.3-6.5 3.8-9z'],
  },
  grid: { stroke: [rect(4, 4, 6.5, 6.5, 1.5), rect(13.5, 4, 6.5, 6.5, 1.5), rect(4, 13.5, 6.5, 6.5, 1.5), rect(13.5, 13.5, 6.5, 6.5, 1.5)] },
  home: { stroke: ['M3.5 11L12 4l8.5 7', 'M6 9v11h4.5v-6h3v6H18V9'] },
  image: { stroke: [rect(3.5, 4.5, 17, 15, 2), 'M3.5 17l5-5 4 4 2.5-2.5 5.5 5.5', circle(15.5, 9, 1.5)] },
  info: { stroke: [circle(12, 12, 9), 'M12 11v5.5'], fill: [circle(12, 7.8, 1.1)] },
  key: { stroke: [circle(8, 15.5, 4.5), 'M11.2 12.3L20 3.5M16.5 7l2.5 2.5M14 9.5l2 2'] },
  keyboard: { stroke: [rect(2.5, 6, 19, 12, 2), 'M6 10h1M9.5 10h1M13 10h1M16.5 10h1M7.5 14h9'] },
  list: { stroke: ['M8.5 6.5h12M8.5 12h12M8.5 17.5h12'], fill: [circle(4.5, 6.5, 1.2), circle(4.5, 12, 1.2), circle(4.5, 17.5, 1.2)] },
  location: { stroke: ['M12 21s-6.5-6-6.5-11a6.5 6.5 0 0 1 13 0c0 5-6.5 11-6.5 11z', circle(12, 10, 2.3)] },
  lock: { stroke: [rect(5, 10.5, 14, 10, 2), 'M8 10.5V7.5a4 4 0 0 1 8 0v3'] },
  mail: { stroke: [rect(3, 5, 18, 14, 2), 'M3.5 7l8.5 6 8.5-6'] },
  memory: { stroke: [rect(3, 7, 18, 10, 1.5), 'M7 10.5v3M10.5 10.5v3M14 10.5v3M17.5 10.5v3M6 17v2.5M18 17v2.5'] },
  mic: { stroke: [rect(9, 3, 6, 11, 3), 'M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21'] },
  moon: { stroke: ['M20 14.5A8 8 0 0 1 9.5 4a8 8 0 1 0 10.5 10.5z'] },
  more: { fill: [circle(6, 12, 1.5), circle(12, 12, 1.5), circle(18, 12, 1.5)] },
  next: { stroke: ['M18 5.5v13'], fill: ['M6 5.5v13l9-6.5z'] },
  palette: { stroke: ['M12 3.5a8.5 8.5 0 0 0 0 17c1.2 0 1.8-.8 1.8-1.7 0-1.3-1.2-1.6-1.2-2.8 0-1 .8-1.7 1.8-1.7h2.3a3.8 3.8 0 0 0 3.8-3.8c0-4-3.8-7-8.5-7z'], fill: [circle(7.5, 11, 1.2), circle(10, 7.5, 1.2), circle(14.5, 7.5, 1.2)] },
  pause: { fill: [rect(6.5, 5, 3.5, 14, 1), rect(14, 5, 3.5, 14, 1)] },
  person: { stroke: [circle(12, 8, 4), 'M4.5 20.5a7.5 7.5 0 0 1 15 0'] },
  pin: { stroke: [pinBody] },
  play: { fill: ['M7 4.5v15l12-7.5z'] },
  power: { stroke: ['M12 3v8', 'M7 6.2a7.5 7.5 0 1 0 10 0'] },
  previous: { stroke: ['M6 5.5v13'], fill: ['M18 5.5v13l-9-6.5z'] },
  refresh: { stroke: ['M19.5 12a7.5 7.5 0 1 1-2.2-5.3', 'M20 4.5V9h-4.5'] },
  search: { stroke: [circle(10.5, 10.5, 6.5), 'M15.5 15.5L21 21'] },
  send: { stroke: ['M3.5 11.5L20.5 4l-7.5 16.5-2.5-6.5z', 'M10.5 14l10-10'] },
  settings: { stroke: [cog(8, 9.5, 7.3), circle(12, 12, 3)] },
  shield: { stroke: ['M12 3l7.5 3v5.5c0 4.5-3.2 8.2-7.5 9.5-4.3-1.3-7.5-5-7.5-9.5V6z', 'M8.5 12l2.5 2.5 4.5-4.5'] },
  sparkle: {
    stroke: ['M11 3l1.8 5.2L18 10l-5.2 1.8L11 17l-1.8-5.2L4 10l5.2-1.8z'],
    fill: ['M18.5 14.5l.8 2 2 .8-2 .8-.8 2-.8-2-2-.8 2-.8z'],
  },
  start: { fill: [rect(3, 3, 8.5, 8.5, 1), rect(12.5, 3, 8.5, 8.5, 1), rect(3, 12.5, 8.5, 8.5, 1), rect(12.5, 12.5, 8.5, 8.5, 1)] },
  storage: { stroke: [rect(3.5, 5, 17, 14, 2), 'M3.5 13h17'], fill: [circle(16.5, 16, 1)] },
  sun: {
    stroke: [circle(12, 12, 4), 'M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4'],
  },
  taskbar: { stroke: [rect(3, 4, 18, 16, 2), 'M3 15.5h18M10 18h4'] },
  trackpad: { stroke: [rect(3.5, 4.5, 17, 15, 2.5), 'M12 15v4.5'] },
  trash: { stroke: ['M4.5 6.5h15M9.5 6.5V4.5h5v2M6.5 6.5l1 14h9l1-14'] },
  unpin: { stroke: [pinBody, 'M4 4l16 16'] },
  upload: { stroke: ['M12 16V4M6.5 9.5L12 4l5.5 5.5M5 20h14'] },
  volume: { stroke: [speaker, 'M15.5 9a4 4 0 0 1 0 6M18 6.5a7.5 7.5 0 0 1 0 11'] },
  volumeMute: { stroke: [speaker, 'M16 9.5l5 5M21 9.5l-5 5'] },
  warning: { stroke: ['M12 3.5l9.5 16.5h-19z', 'M12 10v4.5'], fill: [circle(12, 17.3, 1.1)] },
  wifi: {
    stroke: ['M2.5 9.5A13.5 13.5 0 0 1 21.5 9.5', 'M5.5 13A9 9 0 0 1 18.5 13', 'M8.5 16.5A5 5 0 0 1 15.5 16.5'],
    fill: [circle(12, 19.5, 1.3)],
  },
  window: { stroke: [rect(3, 4.5, 18, 15, 2), 'M3 8.5h18'] },
};

const SIZES = new Set(['sm', 'md', 'lg', 'xl', 'app']);

export const ICON_NAMES = Object.freeze(Object.keys(SHAPES).sort());

// The path data of an icon: { stroke: [d...], fill: [d...] }, or null for an unknown name.
export function iconShape(name) {
  const shape = Object.hasOwn(SHAPES, name) ? SHAPES[name] : null;
  if (!shape) return null;
  return { stroke: shape.stroke || [], fill: shape.fill || [] };
}

function pathOf(d, paint) {
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', d);
  if (paint === 'fill') {
    path.setAttribute('fill', 'currentColor');
  } else {
    path.setAttribute('fill', 'none');
    path.setAttribute('stroke', 'currentColor');
    path.setAttribute('stroke-width', '1.5');
    path.setAttribute('stroke-linecap', 'round');
    path.setAttribute('stroke-linejoin', 'round');
  }
  return path;
}

// An <svg> element of the named icon. `size` is one of the icon-size tokens; `label`, when given,
// makes the icon an image announced by that text (otherwise it is decoration, hidden).
export function icon(name, { size = 'md', label, className } = {}) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  const token = SIZES.has(size) ? size : 'md';
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('class', ['icon', `icon-${name}`, className].filter(Boolean).join(' '));
  svg.setAttribute('style', `width: var(--icon-size-${token}); height: var(--icon-size-${token}); flex: none;`);
  svg.setAttribute('focusable', 'false');
  if (label) {
    svg.setAttribute('role', 'img');
    svg.setAttribute('aria-label', label);
  } else {
    svg.setAttribute('aria-hidden', 'true');
  }
  const shape = iconShape(name) || { stroke: [rect(4, 4, 16, 16, 2)], fill: [] };
  for (const d of shape.fill) svg.append(pathOf(d, 'fill'));
  for (const d of shape.stroke) svg.append(pathOf(d, 'stroke'));
  return svg;
}

// One function per icon: icons.search({ size: 'lg' }).
export const icons = Object.freeze(
  Object.fromEntries(ICON_NAMES.map((name) => [name, (options) => icon(name, options)])),
);

// A button that shows only an icon: its label is what screen readers announce and what its tooltip
// says.
export function iconButton(className, name, label, onClick, { size = 'md' } = {}) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = `icon-button ${className}`;
  button.title = label;
  button.setAttribute('aria-label', label);
  button.append(icon(name, { size }));
  button.addEventListener('click', onClick);
  return button;
}
