// Writes to the page that happen only when they change something. Every write, even of the value
// already there, makes the page lay out and paint that part again, and a panel that follows a poll
// would then redraw itself every few seconds with nothing new to show.

export function showText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

// An attribute, or its removal when `value` is null.
export function showAttribute(node, name, value) {
  if (value === null) {
    if (node.hasAttribute(name)) node.removeAttribute(name);
  } else if (node.getAttribute(name) !== value) {
    node.setAttribute(name, value);
  }
}

// A property of the node itself (`disabled`, `value`, `title`) or of an object it holds (`style`,
// `dataset`): `showProperty(input, 'value', '50')`, `showProperty(fill.style, 'width', '20%')`.
export function showProperty(target, key, value) {
  if (target[key] !== value) target[key] = value;
}
