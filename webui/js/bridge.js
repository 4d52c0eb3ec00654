// The web application's side of the bridge to the native program.
//
//   const response = await request('taskbar.items');          // { id, ok, result?, error? }
//   const result = await call('window.open', { window: 'start' }); // result, or throws BridgeError
//   const stop = onEvent('settings.changed', (payload) => { ... });
//   permissions();                                               // { accessibility: 'granted', ... }
//
// Requests go to the script message handler "qvtBridge" as { id, type, payload? }, each with a
// fresh id. The handler is reachable only from the web application's own top document, through a
// message to its own window ({ handler: "qvtBridge", body }), which the native side forwards. The native side answers every request once, by dispatching a "qvt:response" event on
// window whose detail carries the same id; it pushes changes as "qvt:event" events whose detail is
// { type, payload? }.

const HANDLER_NAME = 'qvtBridge';

const pending = new Map();
const listeners = new Map();
// The last status of each permission, as "permission.changed" told it. The native side pushes every
// status when the page loads, before any script of the page can subscribe.
const permissionStatuses = new Map();
let sequence = 0;

export class BridgeError extends Error {
  constructor(code, message) {
    super(message);
    this.name = 'BridgeError';
    this.code = code;
  }
}

const OWN_SCHEME = 'quorvantile:';

function nativeHandler() {
  if (!window.location || window.location.protocol !== OWN_SCHEME) return null;
  return { postMessage: (body) => window.postMessage({ handler: HANDLER_NAME, body }, '*') };
}

// Unique within the page's life; the random part keeps ids apart across reloads of the page.
function freshId() {
  sequence += 1;
  const random = Math.floor(Math.random() * 0x100000000).toString(36);
  return `${Date.now().toString(36)}-${sequence}-${random}`;
}

export function isAvailable() {
  return nativeHandler() !== null;
}

// Sends a request and resolves with the native side's whole response. Rejects only when the
// message cannot be posted at all (no native side, or a payload that cannot be sent).
export function request(type, payload) {
  return new Promise((resolve, reject) => {
    const handler = nativeHandler();
    if (!handler) {
      reject(new BridgeError('bridge_unavailable', 'The native bridge is not available'));
      return;
    }
    const id = freshId();
    const message = payload === undefined ? { id, type } : { id, type, payload };
    pending.set(id, resolve);
    try {
      handler.postMessage(message);
    } catch (error) {
      pending.delete(id);
      reject(error);
    }
  });
}

// Sends a request and resolves with its result; a failed response rejects with a BridgeError.
export async function call(type, payload) {
  const response = await request(type, payload);
  if (!response.ok) {
    const error = response.error || { code: 'unknown', message: 'Request failed' };
    throw new BridgeError(error.code, error.message);
  }
  return response.result;
}

// Calls `listener(payload, event)` for every event of the type ('*': every event). Returns a
// function that stops the subscription.
export function onEvent(type, listener) {
  if (!listeners.has(type)) listeners.set(type, new Set());
  listeners.get(type).add(listener);
  return () => {
    const set = listeners.get(type);
    if (set) set.delete(listener);
  };
}

// The permission statuses the page has been told, by permission name.
export function permissions() {
  return Object.fromEntries(permissionStatuses);
}

function rememberPermission(payload) {
  if (payload && typeof payload.permission === 'string' && typeof payload.status === 'string') {
    permissionStatuses.set(payload.permission, payload.status);
  }
}

function notify(set, event) {
  if (!set) return;
  for (const listener of [...set]) {
    try {
      listener(event.payload, event);
    } catch (error) {
      console.error(`qvt:event listener for ${event.type} failed`, error);
    }
  }
}

window.addEventListener('qvt:response', (domEvent) => {
  const response = domEvent.detail;
  if (!response || typeof response.id !== 'string') return;
  const resolve = pending.get(response.id);
  // An id that is not pending is an answer to some other page's request (or to an unreadable one).
  if (!resolve) return;
  pending.delete(response.id);
  resolve(response);
});

window.addEventListener('qvt:event', (domEvent) => {
  const event = domEvent.detail;
  if (!event || typeof event.type !== 'string') return;
  if (event.type === 'permission.changed') rememberPermission(event.payload);
  notify(listeners.get(event.type), event);
  notify(listeners.get('*'), event);
});
