use ::core::compile_error as __faultline_compile_error_U; __faultline_compile_error_U! { "union as errors are not supported" }
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for U where for < 'workaround> U: ::core::fmt::Debug, {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for U {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result { ::core::unreachable!() }
}

