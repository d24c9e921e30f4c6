#[allow(unused_qualifications)]
#[automatically_derived]
impl < 'a, T: Clone, const N: usize> ::faultline::__private21::Error for Mixed< 'a, T, N> where T: Send, T: ::faultline::__private21::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.inner.as_dyn_error())
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl < 'a, T: Clone, const N: usize> ::core::fmt::Display for Mixed< 'a, T, N> where T: Send, {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { inner, bytes } = self;
        __formatter.write_str("mixed")
    }
}

