// Soft light of the drawn image over the background under it, for the soft-light draw mode.
// s0 is the image (times the draw colour), s1 the copy of the background; both premultiplied.
// The result replaces the destination, so it is the whole source-over composite.

sampler Image : register(s0);
sampler Background : register(s1);

float4 PS(float4 color : COLOR0, float2 imageUV : TEXCOORD0, float2 backUV : TEXCOORD1) : COLOR0
{
    float4 s = tex2D(Image, imageUV) * color;
    float4 b = tex2D(Background, backUV);

    // The blend works on straight colours; a transparent side contributes nothing.
    float3 cs = s.a > 0 ? saturate(s.rgb / max(s.a, 0.00001)) : 0;
    float3 cb = b.a > 0 ? saturate(b.rgb / max(b.a, 0.00001)) : 0;

    float3 darkened = cb - (1 - 2 * cs) * cb * (1 - cb);
    float3 d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : sqrt(cb);
    float3 lightened = cb + (2 * cs - 1) * (d - cb);
    float3 blended = cs <= 0.5 ? darkened : lightened;

    float3 rgb = s.rgb * (1 - b.a) + b.rgb * (1 - s.a) + s.a * b.a * blended;
    return float4(rgb, s.a + b.a - s.a * b.a);
}
