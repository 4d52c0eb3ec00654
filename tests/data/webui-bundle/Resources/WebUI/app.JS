export const kind = "fixture";
